// A path field: a line edit for a file's path that a file dropped on it fills with the
// file's path, and whose pasted path loses the line break it was copied with.
#pragma once

class QLineEdit;

namespace tarvanel::ui {

void MakePathField(QLineEdit* field);

} // namespace tarvanel::ui
