// The engine's glue to the definitions: the play code's action tables, the
// model-animation lookup and the engine's tangent, handed over in qsl_host.
#include "src/l_qsl.h"

#include "qsl/host.h"
#include "src/m_math.h"
#include "src/p_action_table.h"
#include "src/r_md5.h"

void L_SetDefinitionHost()
{
    qsl_host.thing_actions = thing_actions;
    qsl_host.weapon_actions = weapon_actions;
    qsl_host.model_animation = R_LoadMD5AnimationName;
    qsl_host.tangent = M_Tan;
}
