// Precompiled for the tests, on top of the core or widgets header: Qt Test takes its widget and
// GUI parts from the modules the precompiled target links, as each test does. Then the runner's
// version of Qt Test's main macros (several tests per executable).
#pragma once
#include <QtTest>

#include "../testsupport/TestMain.h"
