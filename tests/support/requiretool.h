#pragma once

#include <QtCore/QtGlobal>

#include <gtest/gtest.h>

// For tests that need a program from scripts/deps.txt (xmllint, jq, ffmpeg, sox, krb5kdc, ...):
// where it is missing the test is skipped, except under CI, where test.sh has installed it and its
// absence must fail rather than pass as a skip. Use like GTEST_SKIP: HUX_SKIP_WITHOUT_TOOL() << "why";
#define HUX_SKIP_WITHOUT_TOOL()                                                                              \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__, "",                                                         \
                             qEnvironmentVariableIsSet("CI") ? ::testing::TestPartResult::kFatalFailure        \
                                                             : ::testing::TestPartResult::kSkip)
