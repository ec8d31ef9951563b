#include "door/chat.h"

#include "door/terminal.h"

namespace vek {

void ChatMode(Door&) {}

}  // namespace vek
