#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "platform/program_launcher.h"

namespace testsupport {

// A program launcher that starts nothing and records what it was asked to
// start: each program with its argument list, and the programs it holds.
class RecordingLauncher : public platform::ProgramLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
        bool held = false;
    };

    // A held program of this launcher: running until its handle goes.
    class Held : public platform::HeldProgram {
    public:
        explicit Held(int& running) : m_running(running) { ++m_running; }
        ~Held() override { --m_running; }
        bool running() const override { return true; }

    private:
        int& m_running;
    };

    bool succeed = true;
    // Names of programs that are not there: their starts fail.
    QSet<QString> missing;
    QStringList calls;  // program and arguments joined by blanks
    std::vector<Start> starts;
    int heldRunning = 0;

    bool start(const QString& program, const QStringList& arguments) override {
        record(program, arguments, false);
        return succeed && !missing.contains(program);
    }
    std::unique_ptr<platform::HeldProgram> startHeld(const QString& program,
                                                     const QStringList& arguments) override {
        record(program, arguments, true);
        if (!succeed || missing.contains(program)) return nullptr;
        return std::make_unique<Held>(heldRunning);
    }
    bool available(const QString& program) const override {
        return !program.isEmpty() && !missing.contains(program);
    }

private:
    void record(const QString& program, const QStringList& arguments, bool held) {
        calls << (QStringList{program} + arguments).join(' ');
        starts.push_back({program, arguments, held});
    }
};

}  // namespace testsupport
