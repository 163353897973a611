/*
 * Provides two capture dialogs. The options dialog loads the auto-save flag, the format and the
 * folder from the "Capture" settings section into its widgets and writes all three back on OK. The
 * size dialog collects a width and height for an area capture and stays open until both fields
 * hold whole numbers in range. AskCaptureSize runs the size dialog modally and hands out its
 * values only on OK.
 */
#include "viewer/CaptureOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Settings.h"
#include "viewer/CaptureCommand.h"

namespace pelora {
namespace {

constexpr int kMaxSide = 10000;

// The whole number in `edit`, or -1 when it holds none in 0 to 10000.
int SideOf(const QLineEdit* edit) {
    // Trims before parsing, so " 40 " gives 40, while "abc", "-3" and "10001" give -1.
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok && value >= 0 && value <= kMaxSide ? value : -1;
}

}  // namespace

CCaptureOptionsDlg::CCaptureOptionsDlg(Settings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle("Set Capture Options Dialog");
    setObjectName("CaptureOptionsDialog");
    auto* layout = new QVBoxLayout(this);
    autoSave_ = new QCheckBox("Auto save capture image file", this);
    autoSave_->setObjectName("autoSave");
    layout->addWidget(autoSave_);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Location:", this), 0, 0);
    // Set through Browse only, so it always ends in a separator.
    location_ = new QLineEdit(this);
    location_->setObjectName("location");
    location_->setReadOnly(true);
    location_->setMinimumWidth(300);
    grid->addWidget(location_, 0, 1);
    browse_ = new QPushButton("Browse...", this);
    browse_->setObjectName("browse");
    grid->addWidget(browse_, 0, 2);
    grid->addWidget(new QLabel("Format:", this), 1, 0);
    format_ = new QComboBox(this);
    format_->setObjectName("format");
    // Items are added in table order, so the combo index equals the CaptureFormats position used
    // by CaptureFormatPosition and CaptureFormatCode.
    for (const CaptureFormat& format : CaptureFormats())
        format_->addItem(QString::fromLatin1(format.text));
    grid->addWidget(format_, 1, 1);
    layout->addLayout(grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCaptureOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse_, &QPushButton::clicked, this, &CCaptureOptionsDlg::browse);
    connect(autoSave_, &QCheckBox::toggled, this, &CCaptureOptionsDlg::autoSaveToggled);

    // Values are loaded after the connections are made. setChecked emits toggled only when the
    // state changes from the unchecked start, so the explicit autoSaveToggled call is what sets
    // the enabled state when auto save is off.
    const bool autoSave = settings_.readInt("Capture", "autoSave", 1) != 0;
    // The stored code is turned into a list position; a missing or unknown code selects JPEG at
    // position 0.
    format_->setCurrentIndex(CaptureFormatPosition(settings_.readInt("Capture", "imgFmt", 3)));
    QString location = settings_.readString("Capture", "location");
    if (location.isEmpty()) location = DefaultCaptureFolder();
    location_->setText(location);
    autoSave_->setChecked(autoSave);
    autoSaveToggled(autoSave);
}

void CCaptureOptionsDlg::autoSaveToggled(bool on) {
    // Only Browse and the format list follow the check box; the location field is left alone
    // because it is read-only anyway.
    browse_->setEnabled(on);
    format_->setEnabled(on);
}

void CCaptureOptionsDlg::browse() {
    // The chooser starts at the current location; an empty answer means cancel and keeps the old
    // folder.
    QString folder = chooser_(this, location_->text());
    if (folder.isEmpty()) return;
    // The trailing '/' is needed because CaptureFileName appends the file name directly, so
    // "/home/u/pics" becomes "/home/u/pics/".
    if (!folder.endsWith('/')) folder += '/';
    location_->setText(folder);
}

void CCaptureOptionsDlg::accept() {
    // All three values are written whether or not auto save is on, and they are synced before the
    // dialog closes.
    settings_.writeInt("Capture", "autoSave", autoSave_->isChecked() ? 1 : 0);
    settings_.writeInt("Capture", "imgFmt", CaptureFormatCode(format_->currentIndex()));
    settings_.writeString("Capture", "location", location_->text());
    settings_.sync();
    QDialog::accept();
}

CCaptureOptionsDlg::FolderChooser CCaptureOptionsDlg::StandardFolderChooser() {
    // Returned as a std::function so tests can swap it in through setFolderChooser; it is also the
    // default value of chooser_.
    return [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, "Select a directory...", start,
                                                 QFileDialog::ShowDirsOnly);
    };
}

CCaptureSizeDlg::CCaptureSizeDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Specify the width and height");
    setObjectName("CaptureSizeDialog");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Both fields start at "32", and selecting the width text lets typing replace it at once.
    width_ = new QLineEdit("32", this);
    width_->setObjectName("width");
    height_ = new QLineEdit("32", this);
    height_->setObjectName("height");
    form->addRow("Rectangle Width:", width_);
    form->addRow("Rectangle Height:", height_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    width_->selectAll();
}

int CCaptureSizeDlg::width() const {
    // Returns -1 when the text is not a whole number from 0 to 10000; after an accepted done, both
    // values are in range.
    return SideOf(width_);
}

int CCaptureSizeDlg::height() const {
    return SideOf(height_);
}

void CCaptureSizeDlg::done(int result) {
    // Checking in done catches every path to acceptance. Width is checked before height, and the
    // first bad field gets the warning and the focus while the dialog stays open. A reject passes
    // straight through.
    if (result == QDialog::Accepted) {
        for (QLineEdit* edit : {width_, height_}) {
            if (SideOf(edit) >= 0) continue;
            QMessageBox::warning(
                this, windowTitle(),
                QString("Please enter an integer between 0 and %1.").arg(kMaxSide));
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    QDialog::done(result);
}

bool AskCaptureSize(QWidget* parent, int& width, int& height) {
    CCaptureSizeDlg dialog(parent);
    // On cancel, width and height are left untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    width = dialog.width();
    height = dialog.height();
    return true;
}

}  // namespace pelora
