// The reset dialog: shown while the loader waits for the user to reset the
// target by hand, sending the wake-up character every 10 ms.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace pintra {

class TDeviceForm;

class TResetForm : public QDialog {
    Q_OBJECT
public:
    explicit TResetForm(TDeviceForm *deviceForm, QWidget *parent = nullptr);

    // True when the target answered, false when the user cancelled.
    bool WaitForReset();

    bool ResetCancelled = false;

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QPushButton *CancelButton;

public slots:
    void CancelButtonClick();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<TDeviceForm> m_deviceForm;
};

inline TResetForm *ResetForm = nullptr;

} // namespace pintra
