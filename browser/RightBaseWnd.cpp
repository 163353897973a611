#include "browser/RightBaseWnd.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "browser/FileListCtrl.h"
#include "browser/FileListSettings.h"
#include "browser/ThumbView.h"
#include "browser/ThumbWorker.h"

namespace pelora {
namespace {

constexpr int kStripHeight = 26;

}  // namespace

CRightBaseWnd::CRightBaseWnd(ThumbStore& thumbnails, Settings& settings, QWidget* parent)
    : QWidget(parent),
      thumbnails_(thumbnails),
      settings_(settings),
      strip_(new QWidget(this)),
      list_(new FileListCtrl(this)),
      thumbView_(new ThumbView),
      thumbWorker_(new ThumbWorker(thumbnails, list_->model(), 0, this)) {
    strip_->setFixedHeight(kStripHeight);
    strip_->setAutoFillBackground(true);
    QPalette stripPalette = strip_->palette();  // the strip keeps the window's colour
    stripPalette.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Window));
    strip_->setPalette(stripPalette);
    auto* stripLayout = new QHBoxLayout(strip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip_);
    layout->addWidget(list_, 1);
    setAutoFillBackground(true);

    connect(list_, &FileListCtrl::folderEntered, this, &CRightBaseWnd::folderEntered);
    connect(list_, &FileListCtrl::openImages, this, &CRightBaseWnd::openImages);
    connect(list_, &FileListCtrl::statusText, this, &CRightBaseWnd::statusText);
    connect(list_, &FileListCtrl::previewRequested, this, &CRightBaseWnd::previewRequested);
    connect(list_, &FileListCtrl::fileCommand, this, &CRightBaseWnd::fileCommand);
    connect(list_, &FileListCtrl::searchRequested, this, &CRightBaseWnd::searchRequested);
    connect(list_, &FileListCtrl::viewStyleChanged, this, &CRightBaseWnd::paintBackground);

    list_->setThumbnailView(thumbView_);
    // A fill stops the pass; the new rows get theirs, the cells on screen
    // first, and scrolling re-aims the worker.
    connect(list_, &FileListCtrl::rowsFilled, this, &CRightBaseWnd::startThumbnails);
    connect(list_, &FileListCtrl::viewStyleChanged, this, &CRightBaseWnd::startThumbnails);
    connect(thumbView_, &ThumbView::visibleRangeChanged, thumbWorker_, [this](int first, int last) {
        if (list_->viewStyle() == kStyleThumbnail) thumbWorker_->aimAt(first, last);
    });

    list_->applySettings(FileListSettings::read(settings_));
    paintBackground(list_->viewStyle());
}

CRightBaseWnd::~CRightBaseWnd() {
    list_->currentSettings().write(settings_);
}

void CRightBaseWnd::paintBackground(int style) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
                     style == kStyleThumbnail ? QColor(175, 175, 155) : QColor(Qt::white));
    setPalette(palette);
}

void CRightBaseWnd::startThumbnails() {
    if (list_->viewStyle() != kStyleThumbnail) {
        thumbWorker_->stop();
        return;
    }
    thumbWorker_->start();
    const auto [first, last] = thumbView_->visibleRows();
    if (first <= last) thumbWorker_->aimAt(first, last);
}

void CRightBaseWnd::showFolder(const std::string& id) {
    list_->showFolder(id);
}

void CRightBaseWnd::refresh() {
    list_->refresh();
}

void CRightBaseWnd::selectFile(const std::string& path) {
    list_->selectFile(path);
}

std::string CRightBaseWnd::currentFolder() const {
    return list_->currentFolder();
}

void CRightBaseWnd::execute(int id) {
    list_->execute(id);
}

bool CRightBaseWnd::isChecked(int id) const {
    return list_->isChecked(id);
}

}  // namespace pelora
