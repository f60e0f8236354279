// The run's end in a few words, read from the run as it ended.
#include "content/run_end_reason.h"

#include "contact/plane_detection.h"
#include "run/game_logic.h"
#include "run/plane_controller.h"
#include "run/run_numbers.h"

namespace contrail {

std::string RunEndReason::reason() {
    // A run ends with the fuel gone, with no life left at a crash, or with the giant ship at the
    // end of its zone (held there, or sunk in the same moment): whatever is not the first two.
    if (PlaneController::Instance && PlaneController::Instance->stop)
        return "THE GIANT SHIP GOT THROUGH";
    if (GameLogic::Instance && GameLogic::Instance->fuelSider &&
        barEmpty(GameLogic::Instance->fuelSider->value()))
        return "OUT OF FUEL";
    if (PlaneDetection::Instance && PlaneDetection::Instance->lifes <= 0) return "NO LIVES LEFT";
    return "THE GIANT SHIP GOT THROUGH";
}

void RunEndReason::onEnable() {
    if (label) label->text = reason();
}

}  // namespace contrail
