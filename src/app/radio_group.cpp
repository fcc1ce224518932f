// The radio group; see radio_group.h.
#include "app/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zenta {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // Each button's id in the group is its item's position, so ItemIndex and SetItemIndex
        // count from 0 in the order of `items`; the group lets at most one button be checked.
        buttons_->addButton(button, i);
        layout->addWidget(button);
    }
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

int RadioGroup::Count() const { return static_cast<int>(buttons_->buttons().size()); }

void RadioGroup::SetItemIndex(int index) {
    // An index with no button (negative or past the last item) changes nothing, and the current
    // check stays.
    if (QAbstractButton* button = buttons_->button(index)) button->setChecked(true);
}

}  // namespace zenta
