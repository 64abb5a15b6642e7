// libFuzzer target: arbitrary bytes through the stream framer, in two different
// chunkings, and every frame through the line dispatcher.
#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "comm/line_dispatcher.h"
#include "comm/stream_framer.h"

namespace {

using comm::StreamFramer;
using Frames = std::vector<StreamFramer::Frame>;

// Receivers that answer from the input, so the dispatcher's branches that
// depend on them are reached.
class FuzzReceivers : public comm::ScriptWaitReceiver,
                      public comm::AcquisitionReceiver,
                      public comm::ElectrodeControlsReceiver,
                      public comm::DataRowReceiver,
                      public comm::DeviceInfoReceiver,
                      public comm::RemoteCommandReceiver,
                      public comm::HardwareTreeReceiver,
                      public comm::DataClientReceiver,
                      public comm::EditorResultReceiver {
public:
    // The mode is the input's first byte; the answers below are cut from its bits, so one input
    // gives the same answers on every run.
    explicit FuzzReceivers(uint8_t mode) : m_mode(mode) {}
    // One object fills all nine slots; each this converts to the base class its slot asks for.
    comm::LineReceivers all() { return {this, this, this, this, this, this, this, this, this}; }

    // Gives steps 1 to 4, or 101 when the mode divides by 5: mode 7 gives 2, mode 10 gives 101.
    // Both ends of the script table are therefore reached.
    int currentStep() const override { return m_mode % 5 == 0 ? 101 : m_mode % 5; }
    // The dispatcher looks up the row before the current step, so step 1 would ask for row 0 and
    // step 101 for row 100. Both must be refused before this call, or the trap fires.
    QString eventAction(int row) const override {
        if (row < 1 || row > 99) __builtin_trap();
        return m_mode & 8 ? QStringLiteral("Wait for data") : QStringLiteral("Wait for ");
    }
    void switchEventTimerOn() override { ++m_calls; }
    bool acquisitionPaused() const override { return m_mode & 16; }
    bool recordEnabled() const override { return m_mode & 32; }
    void Pause_Click() override { ++m_calls; }
    // The caption may be absent, so it is tested before its size is read.
    void showControl(comm::ElectrodeControl, const comm::ControlDisplay& d) override {
        m_calls += d.visible + (d.caption ? d.caption->size() : 0);
    }
    void setSwitchValue(comm::ElectrodeControl, int v) override {
        if (v != 0 && v != 1) __builtin_trap();
    }
    void setPotentialText(const QString& t) override { m_calls += t.size(); }
    void ProcessData(const QString&, const QString& d, int server) override { check(server, d); }
    void ChnInfoString(const QString&, const QString& s, int server) override { check(server, s); }
    void DeviceIcon(const QString&, const QString& s, int server) override { check(server, s); }
    void GetTavrineSerials(const QString& e) override { m_calls += e.size(); }
    void ExecuteCommand(const QString& c, const QString&) override { m_calls += c.size(); }
    void requestHardwareUpdate() override { ++m_calls; }
    // Source 3, the remote client, must not reach this call.
    void stopInfoRequestTimer(int source) override {
        if (source != 1 && source != 2 && source != 4) __builtin_trap();
    }
    void sendOnPrimaryLink(const QByteArray& m) override {
        if (!m.endsWith('\xFF')) __builtin_trap();
    }
    // Boxes 0 to 2 read mode bits 0 to 2, so every mix of visible boxes can occur, none included.
    bool isValueBoxVisible(int box) const override { return (m_mode >> box) & 1; }
    void setValueBoxText(int box, const QString&) override {
        if (box < 0 || box > 2) __builtin_trap();
    }

private:
    void check(int server, const QString& payload) {
        if (server < 1 || server > 4) __builtin_trap();
        m_calls += payload.size();
    }
    uint8_t m_mode;
    long m_calls = 0;
};

// Feeds the stream to a fresh framer, in one piece when chunkSeed is 0, otherwise in pseudo-random
// pieces that depend on the seed alone. A failing input therefore repeats with the same cuts.
Frames feedAll(const char* data, int size, const StreamFramer::Options& options, uint32_t chunkSeed,
               QByteArray* pending, int* dropped) {
    StreamFramer framer(options);
    Frames out;
    uint32_t state = chunkSeed | 1u;
    int at = 0;
    while (at < size) {
        int chunk = size - at;
        if (chunkSeed != 0) {
            state = state * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, and one is added so that each piece moves the loop
            // on. The min keeps the last piece inside the buffer.
            chunk = std::min(chunk, static_cast<int>(state >> 27) + 1);  // 1..32 bytes
        }
        framer.feed(data + at, chunk, out);
        at += chunk;
    }
    *pending = framer.pending();
    *dropped = framer.droppedMessages();
    return out;
}

void ignoreMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Dropped runaway messages are reported as warnings; the fuzzer makes many.
    qInstallMessageHandler(ignoreMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The mode byte must be present, and the 1 MiB ceiling keeps the size within an int.
    if (size < 1 || size > (1u << 20)) return 0;
    // The bits are shared: bit 0 turns on RESUME, bit 1 the small message limit, bits 6 and 7 pick
    // the first source, and the receivers read the whole byte again.
    const uint8_t mode = data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);

    StreamFramer::Options options;
    options.recogniseResume = mode & 1;
    // With a 48-byte limit, short inputs can already overrun a message and reach the dropping
    // code.
    if (mode & 2) options.maxMessageBytes = 48;

    QByteArray pendingWhole, pendingChunked;
    int droppedWhole = 0, droppedChunked = 0;
    const Frames whole = feedAll(stream, n, options, 0, &pendingWhole, &droppedWhole);
    // The mode alters only the low eight bits of the constant, so this seed is never 0 and the
    // second run is always the chunked one.
    const Frames chunked =
        feedAll(stream, n, options, 0x9E3779B9u ^ mode, &pendingChunked, &droppedChunked);
    // However the arrivals are cut, the same messages come out.
    if (whole != chunked || droppedWhole != droppedChunked) __builtin_trap();
    // Frames and drop counts must agree in every case, but the tails are compared only when
    // nothing was dropped.
    if (pendingWhole != pendingChunked && droppedWhole == 0) __builtin_trap();

    // Nothing is lost or invented: frames and the pending tail give the stream back.
    if (droppedWhole == 0) {
        // A RESUME frame stands for the bare word, while a message frame has lost its terminator
        // and gets it back. RESUME, A, FF, B comes back from a Resume frame, the message A and the
        // tail B.
        QByteArray rebuilt;
        for (const auto& f : whole) {
            if (f.kind == StreamFramer::Frame::Kind::Resume) {
                rebuilt += "RESUME";
            } else {
                rebuilt += f.bytes;
                rebuilt += '\xFF';
            }
        }
        rebuilt += pendingWhole;
        if (rebuilt != QByteArray(stream, n)) __builtin_trap();
    }

    comm::ServerInfo info;
    FuzzReceivers rx(mode);
    comm::LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::comma());
    // The top two bits give a first source of 1 to 4.
    int source = 1 + (mode >> 6);
    for (const auto& f : whole) {
        if (f.kind == StreamFramer::Frame::Kind::Resume) {
            dispatcher.handleResume(source);
        } else {
            dispatcher.handleMessage(QStringLiteral("fuzz"), f.bytes, source);
        }
        // Sources go round 1, 2, 3, 4, 1, so four frames in a row visit each link once.
        source = source % 4 + 1;
    }
    // Whatever numbers the lines carried, the unit count must stay between 0 and the buffer's
    // limit.
    if (info.InstalledUnits < 0 || info.InstalledUnits > comm::ServerInfo::kMaxInstalledUnits) {
        __builtin_trap();
    }
    return 0;
}
