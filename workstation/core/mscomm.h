// The serial-port control every window talks to the device through: port
// number, line settings, open state, byte output, read of everything waiting,
// and a receive event once a threshold of bytes is waiting.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

class QSerialPort;

namespace ws {

class MSComm : public QObject {
    Q_OBJECT
public:
    static constexpr int comEvReceive = 2;

    explicit MSComm(QObject *parent = nullptr);
    ~MSComm() override;

    int16_t CommPort() const { return m_commPort; }
    void setCommPort(int16_t port);                 // 8002 for 0 or less, 8005 while open

    QString Settings() const { return m_settings; }
    void setSettings(const QString &settings);      // "19200,n,8,1"

    int InputLen() const { return m_inputLen; }
    void setInputLen(int len) { m_inputLen = len; }

    bool PortOpen() const;
    void setPortOpen(bool open);                    // opening a missing or busy port raises an error

    void Output(const QByteArray &bytes);           // 8018 when closed
    QByteArray Input();                             // everything waiting (InputLen 0); 8018 when closed
    int InBufferCount();

    int RThreshold() const { return m_rthreshold; }
    void setRThreshold(int n);

    int CommEvent() const { return m_commEvent; }

    // The device path behind a port number: "COMn" on Windows; elsewhere the
    // path in the environment variable COMn when set, else /dev/ttyS(n-1).
    static QString DevicePath(int port);

signals:
    void OnComm();

private:
    void pullWaiting();
    void scheduleCheck();
    void checkThreshold();
    void setWakeCount(int bytes);

    QSerialPort *m_port;
    int16_t m_commPort = 1;
    QString m_settings = QStringLiteral("19200,n,8,1");
    int m_inputLen = 0;
    int m_rthreshold = 0;
    int m_commEvent = 0;
    bool m_checkPending = false;
    bool m_everOpened = false;
    int m_wakeCount = 1;
};

} // namespace ws
