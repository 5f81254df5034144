#pragma once
// Dragging a piece over the table. Declared here so that the registry can refer to it.

#include "engine/core/Component.h"

namespace jm {

class DragAndDrop : public Component {};

} // namespace jm
