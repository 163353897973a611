/*
 * Builds the search form inside a scroll area and drives one FileSearcher from it. start copies
 * the picker's folders and the pattern box's patterns into search_, raises its running flag and
 * hands it to the searcher. stop and onFinished lower that flag and put the buttons back. The
 * searcher's progress and finished signals come back through onProgress and onFinished and leave
 * as found, statusText and searchEnded. The start guard and the Start and Stop buttons, enabled in
 * turn, keep a second search from starting while one runs.
 */
#include "browser/FindView.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/FolderPickerCombo.h"
#include "browser/SearchAnimation.h"
#include "platform/FilePath.h"

namespace pelora {
namespace {

constexpr int kPatternLength = 30;
constexpr int kVirtualHeight = 250;  // the form scrolls over this much
constexpr int kPickerRightGap = 10;

const char* const kPatterns[] = {
    "*.jpg,*.jpeg,*.jpe", "*.bmp,*.dib", "*.gif",  "*.ico",      "*.cur", "*.png", "*.pcx",
    "*.tif,*.tiff",       "*.tga",       "*.wbmp", "*.wmf,*.emf"};

}  // namespace

CFindView::CFindView(QWidget* parent)
    : QScrollArea(parent),
      animation_(new SearchAnimation),
      pattern_(new QComboBox),
      picker_(new FolderPickerCombo),
      start_(new QPushButton(QStringLiteral("Start"))),
      stop_(new QPushButton(QStringLiteral("Stop"))) {
    setObjectName("FindView");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget;
    // The form never gets shorter than kVirtualHeight, so a short view scrolls it vertically
    // instead of squeezing it; horizontal scrolling is switched off above.
    form->setMinimumHeight(kVirtualHeight);

    auto* title = new QLabel(QStringLiteral("Search files"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* top = new QHBoxLayout;
    top->addWidget(title, 1, Qt::AlignBottom);
    top->addWidget(animation_);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    pattern_->setEditable(true);
    // NoInsert keeps typed patterns out of the drop-down list.
    pattern_->setInsertPolicy(QComboBox::NoInsert);
    pattern_->lineEdit()->setMaxLength(kPatternLength);
    for (const char* pattern : kPatterns)
        pattern_->addItem(QString::fromLatin1(pattern));
    // Index -1 and an empty edit text make the box start blank rather than on the first pattern.
    pattern_->setCurrentIndex(-1);
    pattern_->setEditText(QString());

    // Start is the default button; Stop stays disabled until a search runs.
    start_->setDefault(true);
    stop_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(stop_);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(0, 0, kPickerRightGap, 0);
    pickerRow->addWidget(picker_);

    auto* layout = new QVBoxLayout(form);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addWidget(new QLabel(QStringLiteral("file name:")));
    layout->addWidget(pattern_);
    layout->addWidget(new QLabel(QStringLiteral("Search in folder:")));
    layout->addLayout(pickerRow);
    layout->addLayout(buttons);
    layout->addStretch(1);
    setWidget(form);

    connect(start_, &QPushButton::clicked, this, &CFindView::start);
    connect(stop_, &QPushButton::clicked, this, &CFindView::stop);
    connect(pattern_->lineEdit(), &QLineEdit::returnPressed, this, &CFindView::start);
    connect(&searcher_, &FileSearcher::progress, this, &CFindView::onProgress);
    connect(&searcher_, &FileSearcher::finished, this, &CFindView::onFinished);
}

// Lowering the running flag lets a walk still in progress end at its next entry once the view
// goes.
CFindView::~CFindView() {
    *search_.running = false;
}

void CFindView::setFolder(const std::string& id) {
    picker_->selectFolder(id);
}

void CFindView::start() {
    // A second Start while a walk runs is ignored; the running flag decides, not the button state.
    if (running()) return;
    animation_->play();
    FileSearch search;
    search.folders = picker_->folderString();
    search.patterns = PatternsFromText(PathBytes(pattern_->currentText()));
    // search_ is replaced before searchStarted is emitted, so a receiver reading search() sees the
    // new folders and patterns.
    search_ = std::move(search);
    emit searchStarted();
    *search_.running = true;
    searcher_.start(search_);
    start_->setEnabled(false);
    stop_->setEnabled(true);
}

void CFindView::stop() {
    *search_.running = false;
    // The buttons are reset at once, not when finished arrives; the walk itself stops at its next
    // entry.
    resetAsStopped();
}

void CFindView::resetAsStopped() {
    animation_->stop();
    stop_->setEnabled(false);
    start_->setEnabled(true);
}

void CFindView::onProgress(const std::string& folder, const std::vector<FoundEntry>& found) {
    // An empty folder name means no status update, and an empty batch emits no found signal.
    if (!folder.empty()) emit statusText(QStringLiteral("Searching: %1").arg(DisplayPath(folder)));
    if (!found.empty()) emit this->found(found);
}

void CFindView::onFinished() {
    // Walked to the end: the form goes back as on Stop.
    if (running()) {
        *search_.running = false;
        resetAsStopped();
    }
    // searchEnded goes out after a completed walk and after a stopped one alike; after Stop the
    // form was already reset, so only the signal is left.
    emit searchEnded();
}

void CFindView::keyPressEvent(QKeyEvent* event) {
    // Enter starts a search only while Start is enabled, so Enter during a walk falls through to
    // the scroll area.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && start_->isEnabled()) {
        start();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void CFindView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Each time the view is shown, the pattern box takes the focus so a pattern can be typed at
    // once.
    pattern_->setFocus();
}

}  // namespace pelora
