#pragma once
// The place of a piece in the mould. Declared here so that level records can hold its template.

#include "engine/core/Component.h"

namespace jm {

class JellyPlaceController : public Component {};

} // namespace jm
