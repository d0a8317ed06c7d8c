#include "engine/platform/application.h"

namespace eng {

RunOptions& runOptions() {
    static RunOptions options;
    return options;
}

}  // namespace eng
