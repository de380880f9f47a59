#pragma once

// A deadline for each test of one source file: a test of that file still
// running when it passes ends the whole run at once, naming the test, so that
// an endless loop fails in seconds, not at the suite's timeout.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

class TestDeadline final : public testing::EmptyTestEventListener {
public:
    TestDeadline(std::string file, std::chrono::seconds limit)
        : file_(std::move(file))
        , limit_(limit) {}
    TestDeadline(const TestDeadline&) = delete;
    TestDeadline& operator=(const TestDeadline&) = delete;
    ~TestDeadline() override { disarm(); }

    // Sets a deadline for every test defined in file (the caller's __FILE__).
    static bool install(const char* file, std::chrono::seconds limit) {
        testing::UnitTest::GetInstance()->listeners().Append(new TestDeadline(file, limit));
        return true;
    }

    void OnTestStart(const testing::TestInfo& test) override {
        if (file_ != test.file()) {
            return;
        }
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        finished_ = false;
        watchdog_ = std::thread([this, name] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, limit_, [this] { return finished_; })) {
                std::fprintf(stderr, "%s did not finish within %lld s\n", name.c_str(),
                             static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                std::abort();
            }
        });
    }

    void OnTestEnd(const testing::TestInfo& /*test*/) override { disarm(); }

private:
    void disarm() {
        if (!watchdog_.joinable()) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        watchdog_.join();
    }

    std::string file_;
    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watchdog_;
};
