// Runs test cases of this test program again in a child process (the OpenGL cases under a
// virtual X server). The child has a time limit: one that outlives it has the stacks of all its
// threads taken with gdb, when gdb is installed, and is killed, so that a hang fails clearly and
// says where it was instead of holding the test run.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

struct GlChildResult
{
    // Still running at the time limit, then killed.
    bool timedOut = false;
    // Ended by a signal (an abort of a sanitizer or an assertion, a crash).
    bool crashed = false;
    int exitCode = -1;
    QByteArray output;
    // Every thread's stack at the time limit (empty when it finished, or without gdb).
    QByteArray stacks;

    // The output, and for a killed child how long it had and its stacks: for failure messages.
    QByteArray report() const;
    bool passed(int tests) const;
};

// Runs this test program with --gtest_also_run_disabled_tests and the filter, its standard and
// error output merged, with no session bus.
GlChildResult runGlChild(const QProcessEnvironment& env, const QString& filter, int timeoutMsec);

// The environment of a child drawing with desktop OpenGL on Mesa's software driver under the X
// server whose environment is given (`XvfbServer::environment`).
QProcessEnvironment desktopGlChildEnvironment(QProcessEnvironment xvfb);

// The child's surface format for its kind ("es": OpenGL ES 3.2, Mesa's under Xvfb; "es2": OpenGL
// ES 2.0, which Mesa gives with MESA_GLES_VERSION_OVERRIDE=2.0; any other kind: the desktop default), set as the default before the child's first context. False outside a child.
bool useGlChildKind();

// Runs the filter's cases in a child once on desktop OpenGL and once on OpenGL ES under the X server
// whose environment is given; true when both children pass that many tests, failures reported.
bool passesOnDesktopAndEs(const QProcessEnvironment& xvfb, const QString& filter, int tests, int timeoutMsec);

// The child's progress lines ("step <seconds>: <what>") on its standard error: a killed child's
// output then ends at the step it hung in.
void glChildStep(const char* what);
