// A check run in a child process under a user whom the mode bits refuse what they say: the user
// "nobody" when the tests run as root (who may open any file), else the tests' own user. The
// child reports its failures as any test does; the parent learns whether there were any.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

class UnprivilegedChild {
public:
    explicit UnprivilegedChild(const std::function<void()>& check)
    {
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ~UnprivilegedChild() { Passed(); }
    UnprivilegedChild(const UnprivilegedChild&) = delete;
    UnprivilegedChild& operator=(const UnprivilegedChild&) = delete;

    // Waits for the child; true when its check had no failure.
    bool Passed()
    {
        if (m_pid > 0) {
            int status = 0;
            m_passed = ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            m_pid = 0;
        }
        return m_passed;
    }

private:
    pid_t m_pid = 0;
    bool m_passed = false;
};
