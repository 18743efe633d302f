#pragma once

class QLabel;

// The banner across the top of a configuration page: 10 points, white on grey (105, 105, 105),
// grey 120 text when disabled, margin 10, indent 1.
void styleNautrelBanner(QLabel* label);
