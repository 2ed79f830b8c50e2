#pragma once
// What the main window takes from a drag: one local file whose name ends in ".wil" (any case).

#include <QString>
#include <optional>

class QMimeData;

std::optional<QString> droppedLibrary(const QMimeData &data);
