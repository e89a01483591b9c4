// The engine's glue to the definitions: the play code's action tables, the
// model-animation lookup, the engine's tangent and the quit-signal check
// between entries, handed over in qsl_host.
#include "src/engine/l_qsl.h"

#include "qsl/host.h"
#include "src/system/i_system.h"
#include "src/engine/m_math.h"
#include "src/play/p_action_table.h"
#include "src/render/r_md5.h"

void L_SetDefinitionHost()
{
    qsl_host.thing_actions = thing_actions;
    qsl_host.weapon_actions = weapon_actions;
    qsl_host.model_animation = R_LoadMD5AnimationName;
    qsl_host.tangent = M_Tan;
    qsl_host.between_entries = I_CheckQuitSignal;
}
