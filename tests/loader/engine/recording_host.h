// A host for the bootloader engine without any window: it records what the
// engine shows (captions, progress, Cancel enabled or not, questions) and
// runs a test's hooks where a window would process its messages. Time-outs
// and reports are the host's defaults (a steady clock, the loader's reports).
#pragma once

#include "loader/engine/engine_host.h"

#include <deque>
#include <functional>
#include <vector>

namespace loadertest {

struct Question {
    pintra::LoaderMessage message;
    long address, read, want;
};

class RecordingHost final : public pintra::EngineHost {
public:
    void showProgress(const QString &caption) override
    {
        captions.push_back(caption);
        progress.push_back(0);
        shown = true;
    }
    void setProgress(int percent) override { progress.push_back(percent); }
    void closeProgress() override
    {
        shown = false;
        ++closes;
    }
    void setCancelEnabled(bool enabled) override { cancelEnabled.push_back(enabled); }
    void breathe() override
    {
        ++breaths;
        if (onBreathe) onBreathe();
    }
    bool waitForReset() override
    {
        ++resetWaits;
        return resetAnswers && resetAnswers();
    }
    bool programCode() const override { return code; }
    bool programData() const override { return data; }
    bool askToContinue(pintra::LoaderMessage difference, long address, long read, long want) override
    {
        questions.push_back({difference, address, read, want});
        if (goOn.empty()) return true;
        const bool answer = goOn.front();
        goOn.pop_front();
        return answer;
    }

    std::vector<QString> captions;
    std::vector<int> progress;     // 0 at each start, then every step
    std::vector<bool> cancelEnabled;
    std::vector<Question> questions;
    std::deque<bool> goOn;         // answers to the questions; go on when empty
    std::function<void()> onBreathe;
    std::function<bool()> resetAnswers; // the user's reset: true once the target answered
    bool code = true, data = true;
    bool shown = false;
    int closes = 0, breaths = 0, resetWaits = 0;
};

} // namespace loadertest
