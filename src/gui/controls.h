#pragma once

#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/image_box.h"

namespace velmora {

// A push button: a tab stop, neither the default nor the cancel button. Its click
// handler is named by the window description ("OnClick").
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent);
};

// A horizontal progress bar without text.
class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TProgressBar(QWidget* parent);

    // Sets the position, clamped to the range, and redraws the bar at once, without
    // handling any other event; setting the current position again does nothing.
    void set_position(int position);
};

// The preview box: shows the image box's framebuffer, painting it first when the
// picture changed since the last paint.
class TImage : public QWidget {
    Q_OBJECT
    // Pictures larger than the box are shrunk to fit, keeping their aspect ratio.
    Q_PROPERTY(bool Proportional READ proportional WRITE set_proportional)
public:
    explicit TImage(QWidget* parent);

    ImageBox& box() { return box_; }
    bool proportional() const { return true; }
    void set_proportional(bool proportional);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ImageBox box_;
};

// What a file dialog is asked to show.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QStringList name_filters;  // Qt's form: "RGB565 (*.rgb565)"
    QString file_name;         // the name it starts with
    QString initial_dir;       // the folder it starts in; empty lets the dialog choose
};

// Shows file dialogs; the program uses QFileDialog, tests answer from a script.
class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    // The chosen file's path, or nothing after Cancel.
    virtual std::optional<QString> run(QWidget* parent, const FileDialogRequest& request) = 0;
};

// QFileDialog's own (non-native) dialogs: the same on every desktop, no existence
// checks, no overwrite question, no extension added.
class QtFileDialogBackend : public FileDialogBackend {
public:
    std::optional<QString> run(QWidget* parent, const FileDialogRequest& request) override;
};

// A non-visual file dialog component. It keeps FileName and InitialDir between uses
// within a run; Cancel empties FileName. While shown, the current directory is
// InitialDir (when set); afterwards it is what it was before.
class TFileDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title MEMBER title_)
    // Pairs of description and pattern separated by "|"; empty offers every file.
    Q_PROPERTY(QString Filter MEMBER filter_)
    Q_PROPERTY(QString FileName MEMBER file_name_)
    Q_PROPERTY(QString InitialDir MEMBER initial_dir_)
    // The place the component is drawn at in a designer; unused at run time.
    Q_PROPERTY(int left MEMBER design_left_)
    Q_PROPERTY(int top MEMBER design_top_)
public:
    QString FileName() const { return file_name_; }
    QString InitialDir() const { return initial_dir_; }
    QString Title() const { return title_; }

    // Shows the dialog modally; true when a file was chosen.
    bool Execute();

    // The dialogs to show; the default is QtFileDialogBackend.
    void set_backend(FileDialogBackend* backend) { backend_ = backend; }
    // Qt's name filters for Filter.
    QStringList name_filters() const;

protected:
    TFileDialog(QObject* parent, bool save, QString title);

private:
    bool save_;
    QString title_;
    QString filter_;
    QString file_name_;
    QString initial_dir_;
    int design_left_ = 0;
    int design_top_ = 0;
    FileDialogBackend* backend_ = nullptr;
};

class TOpenDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* parent) : TFileDialog(parent, false, QStringLiteral("Open existing file")) {}
};

class TSaveDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TSaveDialog(QObject* parent) : TFileDialog(parent, true, QStringLiteral("Save file as")) {}
};

}  // namespace velmora
