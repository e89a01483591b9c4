// Contacts of missiles, skull-flying bodies and touch-sensitive things with
// the objects they meet.
#ifndef KRAG_P_CONTACT_H
#define KRAG_P_CONTACT_H

struct mobj_s;
class damage_c;

// What a missile touching `thing` does: below 0 it passes through, 0 it
// hits without harm, above 0 it hurt the thing.
int P_MissileContact(mobj_s *missile, mobj_s *thing);
// A hit-scan shot from `source` reached `thing` at the point (x, y, z),
// with the same results as a missile's contact.
int P_BulletContact(mobj_s *source, mobj_s *thing, float damage, const damage_c *damtype, float x,
                    float y, float z);
// A charging flyer ran into a thing, or into a wall when `thing` is null.
void P_SlammedIntoObject(mobj_s *flyer, mobj_s *thing);
// Something solid touched a touch-sensitive thing.
void P_TouchyContact(mobj_s *touchy, mobj_s *toucher);
// A player's use reached a usable thing through the opening
// open_bottom..open_top; true when the use ends there.
bool P_UseThing(mobj_s *user, mobj_s *thing, float open_bottom, float open_top);

#endif
