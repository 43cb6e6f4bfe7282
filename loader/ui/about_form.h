// The About box: program name, version and a short notice.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace pintra {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    QLabel *ProductName;
    QLabel *Version;
    QLabel *Comments;
    QPushButton *OKButton;
};

inline TAboutForm *AboutForm = nullptr;

} // namespace pintra
