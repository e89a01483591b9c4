// Model definitions: the models that thing and weapon states name, by
// model number, each loaded on first use from its MD3, MD2 or MD5 lump
// with its skins, normal and specular maps; their named frames resolved
// once; the models a level uses precached; and drawing a thing or the
// player's weapon as a model.
#ifndef KRAG_R_MODEL_H
#define KRAG_R_MODEL_H

#include <cstdint>
#include <memory>
#include <vector>

class image_c;
struct drawthing_s;
struct player_s;

enum
{
    MODEL_MD2 = 0,  // an MD2 model or the first mesh of an MD3 model
    MODEL_MD5_UNIFIED = 2
};

constexpr int MODEL_SKINS = 10;

class skindef_c
{
public:
    const image_c *skin = nullptr;
    const image_c *norm = nullptr;
    const image_c *spec = nullptr;
};

class md2_model_c;
struct MD5umodel;

class modeldef_c
{
public:
    explicit modeldef_c(const char *name);
    ~modeldef_c();

    char name[16];
    uint8_t modeltype = MODEL_MD2;
    std::unique_ptr<md2_model_c> md2;
    std::unique_ptr<MD5umodel> md5;
    // Skin numbers 0 to 9; an MD5 model keeps its skins on its meshes.
    skindef_c skins[MODEL_SKINS];
    // An MD5 model's skin of each mesh, from the mesh's shader name; null
    // where missing.
    std::vector<const image_c *> mesh_skins;
};

// The number of model numbers; model 0 is never a model.
extern int nummodels;

// Start-up, once the definitions are read: every model unloaded.
void W_InitModels();
// The model of that number, loaded on first use.
modeldef_c *W_GetModel(int model_num);
// Loads the models of the level's objects and of every weapon, with their
// images.
void W_PrecacheModels();

// A draw record of a thing in a model state.
void RGL_DrawModel(drawthing_s *dthing);
// The weapon in the player's hand, when it is a model.
void RGL_DrawWeaponModel(player_s *p);

#endif
