// leafkit-tool run as users run it, from the build folder, in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("LEAFKIT_BUILD_DIR");
        if (!build) GTEST_SKIP() << "LEAFKIT_BUILD_DIR is not set";
        Program = std::string(build) + "/leafkit-tool";
        if (!std::filesystem::exists(Program)) GTEST_SKIP() << Program << " is not built";
    }

    // Runs the tool; returns its exit status and fills Out and Err.
    int Run(const std::string& args) {
        const test_support::TRun run = test_support::RunShell(test_support::Quoted(Program) + " " + args);
        Out = run.Out;
        Err = run.Err;
        return run.Status;
    }

    TTempDir Dir;
    std::string Program, Out, Err;
};
