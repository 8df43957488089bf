/*
 * Converts file names between Qt's text and the file system's bytes, handing back the offered
 * name's own bytes when a dialog's answer matches it as shown.
 */
#include "gui/qt/file_names.h"

#include <QByteArray>
#include <QFile>

namespace velmora {

std::string local_file_name(const QUrl& url) {
    // A fully encoded path is plain ASCII, so Latin-1 loses nothing: "%E9" becomes the single byte
    // 0xE9.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host();
    // A file on another host is named as QUrl::toLocalFile names it: "//host/path".
    const QByteArray prefix = host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                                  ? QByteArray()
                                  : "//" + QFile::encodeName(host);
    return (prefix + path).toStdString();
}

QString shown_file_name(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

std::string chosen_file_name(const QString& answer, const std::string& offered) {
    if (!offered.empty() && answer == shown_file_name(offered))
        return offered;
    return QFile::encodeName(answer).toStdString();
}

}  // namespace velmora
