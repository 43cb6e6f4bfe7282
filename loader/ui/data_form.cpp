#include "loader/ui/data_form.h"

#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"

#include <QAction>

namespace pintra {

TDataForm::TDataForm(QWidget *parent) : TCodeForm(parent, LoaderTitle + QStringLiteral(" - Data"), 358, 358, 506) {}

void TDataForm::UpdateView() { setText(BuildViewText(DataImage, ViewKind::Data, mode())); }

void TDataForm::FormShow()
{
    // The data view is always up to date: showing it only marks the item.
    if (viewItem()) viewItem()->setChecked(true);
}

} // namespace pintra
