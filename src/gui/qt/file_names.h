#pragma once

// File names between Qt and the file system. Linux names a file by bytes, most often
// but not always UTF-8; Qt holds a name as text, and a name that is not valid UTF-8
// loses bytes on its way into a QString. These keep the bytes wherever Qt allows.

#include <QString>
#include <QUrl>
#include <string>

namespace velmora {

// The path of a local file's URL (file://...) as the file system's bytes: the URL's
// escapes are decoded to bytes, never through text.
std::string local_file_name(const QUrl& url);

// A file's name as a Qt widget shows it.
QString shown_file_name(const std::string& name);

// The file a dialog's answer names: the name it was offered when the answer is that name
// as shown (a name that is not UTF-8 comes back from Qt changed), else the answer's bytes.
std::string chosen_file_name(const QString& answer, const std::string& offered);

}  // namespace velmora
