// Precompiled for the tests, on top of the core or widgets header: Qt Test takes its widget and
// GUI parts from the modules the precompiled target links, as each test does.
#pragma once
#include <QtTest>
