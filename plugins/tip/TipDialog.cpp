/*
 * Shows one tip at a time from the list it is given, plus a startup check box whose state is read
 * back through showAtStart after exec. The tip that comes next is kept in the program's settings,
 * and showNextTip reads and advances it; the constructor calls it once and Next Tip calls it
 * again.
 */
#include "TipDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace tip {
namespace {

constexpr char kNextKey[] = "tipNext";

// The program's profile, in the section "Info" however its case is stored.
QString InfoKey(QSettings& profile) {
    // Returns "<group>/tipNext" for the first group equal to "Info" in any case, so the value goes
    // into the section already stored rather than a second one. With no such group it falls back
    // to "Info/tipNext".
    for (const QString& group : profile.childGroups()) {
        if (group.compare("Info", Qt::CaseInsensitive) == 0) return group + '/' + kNextKey;
    }
    return QString("Info/") + kNextKey;
}

}  // namespace

TipDialog::TipDialog(QStringList tips, bool showAtStart, QWidget* parent)
    : QDialog(parent), tips_(std::move(tips)) {
    setWindowTitle("Tip of the Day");
    auto* heading = new QLabel("<b>Did you know...</b>");
    text_ = new QLabel;
    text_->setObjectName("tipText");
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumSize(360, 90);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* inside = new QVBoxLayout(frame);
    inside->addWidget(heading);
    inside->addWidget(text_, 1);

    showAtStart_ = new QCheckBox("Show tips at startup");
    showAtStart_->setObjectName("showAtStart");
    showAtStart_->setChecked(showAtStart);
    next_ = new QPushButton("&Next Tip");
    next_->setObjectName("nextTip");
    auto* close = new QPushButton("Close");
    close->setObjectName("close");
    close->setDefault(true);
    connect(next_, &QPushButton::clicked, this, &TipDialog::showNextTip);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(showAtStart_);
    row->addStretch(1);
    row->addWidget(next_);
    row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(row);

    // With no tips, Next Tip is disabled, which keeps showNextTip and its modulo by the tip count
    // from ever running on an empty list.
    if (tips_.isEmpty()) {
        text_->setText("No tips are available: the tips file is missing or empty.");
        next_->setEnabled(false);
    } else {
        showNextTip();
    }
}

bool TipDialog::showAtStart() const {
    return showAtStart_->isChecked();
}

void TipDialog::showNextTip() {
    QSettings profile("Pelora", "Pelora 2.0");
    const QString key = InfoKey(profile);
    const qsizetype stored = profile.value(key, 0).toLongLong();
    // A stored index that is negative or past the end restarts at 0. With 5 tips, stored 4 shows
    // tip 4 and stores 0, while stored 7 shows tip 0 and stores 1.
    const qsizetype index = stored >= 0 && stored < tips_.size() ? stored : 0;
    text_->setText(tips_[index]);
    profile.setValue(key, (index + 1) % tips_.size());
    profile.sync();
}

}  // namespace tip
