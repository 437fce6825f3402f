#pragma once

/// How deep elements may nest in a structured text from outside (object text, configuration
/// XML). Readers that recurse per level refuse deeper texts rather than exhaust the stack.
inline constexpr int OutsideTextMaxNesting = 100;
