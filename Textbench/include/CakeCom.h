#pragma once
// TCakeCom: a non-visual component that owns one serial port, COM1 to COM8.
// A receive thread of its own polls the port every 10 ms, puts the bytes into
// a ring of RxBufferSize - 1 bytes and reports them; the application reads
// and writes. After a pause of BlockTimeout ms in the input the bytes waiting
// are reported as a block.
//
// Threads of the signals: OnReceiveChar, OnReceiveBufferFull, OnRing,
// OnCarrierDetect, OnCarrierLost, and OnError for the receive thread's
// failures, are emitted on the receive thread: connect them with
// Qt::DirectConnection to have them run there, as the handlers of the
// component do (a handler that touches windows passes the work on).
// OnReceiveBlock comes on the thread that owns the component; OnError for
// Open, Close and Write on the caller's.
#include <QMetaMethod>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/SerialPort.h"

class TCakeCom : public QObject {
    Q_OBJECT
public:
    enum TComPort { tptNone, tptCom1, tptCom2, tptCom3, tptCom4, tptCom5, tptCom6, tptCom7, tptCom8 };
    Q_ENUM(TComPort)
    enum TBaudRate {
        tbr110, tbr300, tbr600, tbr1200, tbr2400, tbr4800, tbr9600, tbr14400, tbr19200, tbr38400, tbr56000,
        tbr128000, tbr256000
    };
    Q_ENUM(TBaudRate)
    enum TParity { tpNone, tpOdd, tpEven, tpMark, tpSpace };
    Q_ENUM(TParity)
    enum TDataBits { tdb4, tdb5, tdb6, tdb7, tdb8 };
    Q_ENUM(TDataBits)
    enum TStopBits { tsb1, tsb1_5, tsb2 };
    Q_ENUM(TStopBits)

    Q_PROPERTY(TComPort ComPort READ GetComPort WRITE SetComPort)
    Q_PROPERTY(TBaudRate BaudRate READ GetBaudRate WRITE SetBaudRate)
    Q_PROPERTY(TParity Parity READ GetParity WRITE SetParity)
    Q_PROPERTY(TDataBits DataBits READ GetDataBits WRITE SetDataBits)
    Q_PROPERTY(TStopBits StopBits READ GetStopBits WRITE SetStopBits)
    Q_PROPERTY(quint16 RxBufferSize READ GetRxBufferSize WRITE SetRxBufferSize)
    Q_PROPERTY(quint16 BlockTimeout READ GetBlockTimeout WRITE SetBlockTimeout)

    // Error flags (GetErrorFlags); they add up until ClearErrorFlags.
    static constexpr uint32_t kErrorSetup = 1;         // settings, time-outs or the receive thread
    static constexpr uint32_t kErrorOpen = 2;          // the port could not be opened
    static constexpr uint32_t kErrorClose = 4;         // closing the port or ending the thread
    static constexpr uint32_t kErrorWrite = 8;
    static constexpr uint32_t kErrorRead = 16;         // the receive thread's read
    static constexpr uint32_t kErrorOther = 0x80000000u;   // any other port call

    // Modem status bits as the receive thread keeps them.
    static constexpr uint32_t kRingOn = 0x40;
    static constexpr uint32_t kCarrierOn = 0x80;
    // Where the receive thread reads the modem lines: true with the status
    // bits, false (errno set) when the call failed. Tests put their own in.
    using ModemStatusSource = std::function<bool(int fd, uint32_t& status)>;

    explicit TCakeCom(QObject* owner = nullptr);
    ~TCakeCom() override;

    bool Open();
    bool Close();
    bool Write(const void* buffer, uint32_t count);
    bool Read(void* buffer, uint32_t count);
    uint32_t BytesInRxBuffer() const;
    bool ClearRxBuffer();
    uint32_t GetErrorFlags() const { return m_ErrorFlags.load(); }
    void ClearErrorFlags() { m_ErrorFlags = 0; }
    uint32_t LastError() const { return m_LastError.load(); }   // errno of the last failure
    bool IsOpen() const { return m_Handle.load() >= 0; }

    // Streaming from a form: while loading, Open and Close do nothing;
    // Loaded ends it, as the base component's does, and opens nothing.
    void BeginLoading() { m_Loading = true; }
    void Loaded() { m_Loading = false; }

    // Set while the port is closed.
    void SetModemStatusSource(ModemStatusSource source);

    TComPort GetComPort() const { return m_ComPort; }
    TBaudRate GetBaudRate() const { return m_BaudRate; }
    TParity GetParity() const { return m_Parity; }
    TDataBits GetDataBits() const { return m_DataBits; }
    TStopBits GetStopBits() const { return m_StopBits; }
    quint16 GetRxBufferSize() const { return m_RxBufferSize; }
    quint16 GetBlockTimeout() const { return m_BlockTimeout; }
    void SetComPort(TComPort value);
    void SetBaudRate(TBaudRate value);
    void SetParity(TParity value);
    void SetDataBits(TDataBits value);
    void SetStopBits(TStopBits value);
    void SetRxBufferSize(quint16 value);
    void SetBlockTimeout(quint16 value) { m_BlockTimeout = value; }

    // The termios settings of a speed, parity, byte size and stop bits.
    static platform::LineSettings LineSettingsOf(TBaudRate baud, TParity parity, TDataBits dataBits,
                                                 TStopBits stopBits);

signals:
    void OnReceiveChar(TCakeCom* sender, char rxChar, quint32 bytesInBuffer);
    void OnReceiveBlock(TCakeCom* sender, quint32 bytesInBuffer);
    void OnReceiveBufferFull(TCakeCom* sender);
    void OnError(TCakeCom* sender, quint32 errorFlags);
    void OnRing(TCakeCom* sender);
    void OnCarrierDetect(TCakeCom* sender);
    void OnCarrierLost(TCakeCom* sender);

protected:
    // The receive thread's request to start the block timer.
    void customEvent(QEvent* event) override;

private:
    void ReceiveThread();
    void ReceiveBytes();
    void PollModemStatus();
    void StartBlockTimer();
    void OnBlockTimer();
    void Fail(uint32_t flag);
    // A modem line call that failed for a reason other than a device without
    // modem lines.
    static bool LineCallFailed(bool ok);
    // Whether a handler is assigned to the event.
    template <typename Signal>
    bool Connected(Signal signal) const {
        return isSignalConnected(QMetaMethod::fromSignal(signal));
    }
    uint32_t Waiting() const;
    void ReplaceRing(quint16 size);
    void Reopen();

    std::atomic<int> m_Handle{-1};
    std::atomic<uint32_t> m_LastError{0};
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    uint32_t m_ModemStatus = 0;
    std::atomic<uint32_t> m_ErrorFlags{0};
    quint16 m_RxBufferSize = 512;
    std::vector<uint8_t> m_RxBuffer;
    std::atomic<uint32_t> m_RxRead{0};
    std::atomic<uint32_t> m_RxWrite{0};
    QTimer m_BlockTimer;
    std::atomic<quint16> m_BlockTimeout{100};
    std::atomic<bool> m_TimerStartPosted{false};
    std::mutex m_PostMutex;
    ModemStatusSource m_ModemStatusSource;
    bool m_Loading = false;
    TComPort m_ComPort = tptNone;
    TBaudRate m_BaudRate = tbr9600;
    TParity m_Parity = tpNone;
    TDataBits m_DataBits = tdb8;
    TStopBits m_StopBits = tsb1;
};

namespace CakeCom {
// Adds TCakeCom to the program's components under the page "Tarvix".
void Register();
}  // namespace CakeCom
