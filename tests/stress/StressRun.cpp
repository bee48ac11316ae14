/*
 * Calls one touchscreen object from many threads and judges the answers as they come. runStress
 * builds one Worker per thread, holds the threads at a StartGate and releases them together; each
 * Worker then picks methods at random and records call counts and violations in its own fields. No
 * lock guards those fields, since only the Worker's thread touches them until the join, after
 * which they are merged into one outcome. The plan is shared by reference and only read, so it
 * must stay unchanged during the run.
 */
#include "StressRun.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

using ::android::hardware::hidl_string;
using ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen;

namespace {

constexpr size_t kZoneReadLimit = 64;
constexpr size_t kMaxViolations = 20;

// Releases every thread at once, so the calls really overlap.
class StartGate {
  public:
    void wait() {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate covers a thread that arrives after open() has already notified, as well as
        // spurious wakeups; without it the late thread would sleep for good.
        mOpened.wait(lock, [this] { return mOpen; });
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mOpen = true;
        }
        mOpened.notify_all();
    }

  private:
    std::mutex mMutex;
    std::condition_variable mOpened;
    bool mOpen = false;
};

class Worker {
  public:
    Worker(ITouchscreen& screen, const StressPlan& plan, unsigned seed)
        : mScreen(screen), mPlan(plan), mRandom(seed) {}

    void run(int calls) {
        for (int i = 0; i < calls; ++i) callOne(pick(10));
    }

    std::vector<std::string> violations;
    int64_t calls[10] = {};

  private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(mRandom); }

    void callOne(int method) {
        // The case numbers below are the interface order of StressOutcome::calls, which
        // expectLogOf relies on for setPenMode. Counting before the call includes the calls that
        // fail.
        ++calls[method];
        switch (method) {
            case 0:
                expectTrue("setDoubleGesture", mScreen.setDoubleGesture(pick(2) == 1));
                break;
            case 1:
                expectCode("getDoubleGesture", mScreen.getDoubleGesture(), mPlan.allowed.gesture);
                break;
            case 2:
                expectTrue("setBigPalm", mScreen.setBigPalm(pick(3)));
                break;
            case 3:
                expectCode("getBigPalm", mScreen.getBigPalm(), mPlan.allowed.bigPalm);
                break;
            case 4:
                expectTrue("setEdgeInhibition", mScreen.setEdgeInhibition(pick(4)));
                break;
            case 5:
                expectCode("getEdgeInhibition", mScreen.getEdgeInhibition(),
                           mPlan.allowed.edgeInhibition);
                break;
            case 6: {
                static constexpr int32_t kTypes[] = {-1, 0, 1, 5};
                expectTrue("setPenMode", mScreen.setPenMode(pick(2) == 1, kTypes[pick(4)]));
                break;
            }
            case 7:
                expectCode("getPenMode", mScreen.getPenMode(), mPlan.allowed.penMode);
                break;
            case 8: {
                // The plan needs at least one zone: pick(0) would ask for a number from 0 to -1.
                const std::string& zone = mPlan.zones[pick(static_cast<int>(mPlan.zones.size()))];
                expectTrue("setEdgeGridZone", mScreen.setEdgeGridZone(hidl_string(zone)));
                break;
            }
            case 9:
                readZone();
                break;
        }
    }

    void readZone() {
        int callbacks = 0;
        std::string zone;
        mScreen.getEdgeGridZone([&](const hidl_string& text) {
            ++callbacks;
            // Copied by size within the callback, so a zero byte in the text shows up in the
            // comparison instead of cutting it short.
            zone.assign(text.c_str(), text.size());
        });
        if (callbacks != 1) {
            violate("getEdgeGridZone called its callback " + std::to_string(callbacks) + " times");
        } else if (!zoneAllowed(zone)) {
            violate("getEdgeGridZone gave \"" + zone + "\"");
        }
    }

    bool zoneAllowed(const std::string& zone) const {
        if (mPlan.zoneReads == ZoneReads::kWhole) {
            for (const std::string& text : mPlan.zones) {
                // A 65-byte text is expected back as its first 64 bytes, a 63-byte one whole.
                if (zone == text.substr(0, kZoneReadLimit)) return true;
            }
            return false;
        }
        // With 80-byte texts a read must have exactly 64 bytes. Indexing each text below stays in
        // range only because all of them share the front one's length.
        size_t expected = std::min(mPlan.zones.front().size(), kZoneReadLimit);
        if (zone.size() != expected) return false;
        for (size_t i = 0; i < zone.size(); ++i) {
            bool found = false;
            for (const std::string& text : mPlan.zones) found = found || text[i] == zone[i];
            if (!found) return false;
        }
        return true;
    }

    void expectTrue(const char* method, bool result) {
        if (!result) violate(std::string(method) + " failed");
    }

    void expectCode(const char* method, int32_t code, const std::set<int32_t>& allowed) {
        if (allowed.count(code) == 0)
            violate(std::string(method) + " gave " + std::to_string(code));
    }

    void violate(const std::string& what) {
        if (violations.size() < kMaxViolations) violations.push_back(what);
    }

    ITouchscreen& mScreen;
    const StressPlan& mPlan;
    std::minstd_rand mRandom;
};

}  // namespace

StressOutcome runStress(ITouchscreen& screen, const StressPlan& plan) {
    std::vector<Worker> workers;
    workers.reserve(plan.threads);
    // Fixed seeds, 1000 for the first thread and 1015 for the sixteenth, give each thread the same
    // picks on every run; only the interleaving changes.
    for (int i = 0; i < plan.threads; ++i) workers.emplace_back(screen, plan, 1000u + i);

    StartGate gate;
    std::vector<std::thread> threads;
    // The vector is complete before the first thread starts, so the references that the threads
    // hold stay valid.
    for (Worker& worker : workers) {
        threads.emplace_back([&gate, &worker, &plan] {
            gate.wait();
            worker.run(plan.callsPerThread);
        });
    }
    gate.open();
    for (std::thread& thread : threads) thread.join();

    StressOutcome outcome;
    for (size_t i = 0; i < workers.size(); ++i) {
        for (const std::string& what : workers[i].violations) {
            // The cap applies again to the merged list, so lower-numbered threads fill it first;
            // the call counts below are added up in full regardless.
            if (outcome.violations.size() < kMaxViolations) {
                outcome.violations.push_back("thread " + std::to_string(i) + ": " + what);
            }
        }
        for (int m = 0; m < 10; ++m) outcome.calls[m] += workers[i].calls[m];
    }
    return outcome;
}

int stressCallsPerThread(int fallback) {
    const char* text = getenv("TOUCHSCREEN_STRESS_CALLS");
    if (text == nullptr || *text == '\0') return fallback;
    // atoi gives 0 for text without a leading number, so such text falls back just as 0 and
    // negative values do.
    int calls = atoi(text);
    return calls > 0 ? calls : fallback;
}

std::vector<std::string> zoneTexts(size_t length) {
    std::vector<std::string> texts;
    for (char letter : {'a', 'k', 'q', 'z'}) texts.emplace_back(length, letter);
    return texts;
}
