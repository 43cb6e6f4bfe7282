// The data view: DataImage as text by byte address. It is the code view in
// every respect but its image, its size and place, and that it rebuilds
// whether it is open or not.
#pragma once

#include "loader/ui/code_form.h"

namespace pintra {

class TDataForm : public TCodeForm {
    Q_OBJECT
public:
    explicit TDataForm(QWidget *parent = nullptr);

    void UpdateView() override;

public slots:
    void FormShow() override;
};

inline TDataForm *DataForm = nullptr;

} // namespace pintra
