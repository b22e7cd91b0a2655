// molscene.cpp - seconds 60 to 120: three protein structures under the night sky.
//
// The camera stands still; the molecule shaders decide from "time" and "type" which of the
// three centred molecules is seen, how it assembles, turns and comes apart. The CPU side
// only loads the three sphere meshes and issues three draws and the sky per frame.
#include "molscene.h"
#include "matrix.h"   // lookAt
#include "pdb.h"      // PDB, loadPDB, generateMesh, drawPDB, freePDB
#include "shader.h"   // loadShader, createProgram, bindVarToBuff, deleteProgram
#include "sky.h"      // drawSky

// The molecules, drawn with types 1, 2 and 3.
PDB pyrococcus;
PDB dengue;
PDB mouth;
// Geometry, vertex and fragment shader, in the order they are attached.
GLuint mol_shaders[3];
GLuint mol_prg;
// The director's shared projection matrix.
static float *perspective;

// Loads the three molecules, builds their meshes and the molecule program.
void initMolScene(float *pmatrix)
{
    perspective = pmatrix;
    PDB *mols[3] = {&pyrococcus, &dengue, &mouth};
    const char *files[3] = {"data/2E0Z.pdb", "data/4B03.pdb", "data/4GH4.pdb"};
    for (int i = 0; i < 3; i++) {
        loadPDB(mols[i], files[i]);   // a missing file leaves an empty molecule that draws nothing
        generateMesh(mols[i]);
    }
    mol_shaders[0] = loadShader(GL_GEOMETRY_SHADER, "shaders/mol.gs");
    mol_shaders[1] = loadShader(GL_VERTEX_SHADER, "shaders/mol.vs");
    mol_shaders[2] = loadShader(GL_FRAGMENT_SHADER, "shaders/mol.fs");
    mol_prg = createProgram(3, mol_shaders);
    for (int i = 0; i < 3 && mol_prg != 0; i++) {
        glBindVertexArray(mols[i]->vao);
        bindVarToBuff(mol_prg, "vertex", mols[i]->vbo[0], 3);
        bindVarToBuff(mol_prg, "normal", mols[i]->vbo[1], 3);
    }
}

// Draws the molecules of this moment, then the sky. Without a molecule program (its shaders
// failed, and said so) only the sky is drawn.
void molScene(double time)
{
    if (!perspective)
        return;
    const float eye[3] = {-100, 0, -100}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    float camera[16];
    lookAt(camera, eye, target, up);
    if (mol_prg == 0) {
        drawSky(perspective, camera, 3);
        return;
    }

    glUseProgram(mol_prg);
    glUniformMatrix4fv(glGetUniformLocation(mol_prg, "pmatrix"), 1, GL_FALSE, perspective);
    glUniformMatrix4fv(glGetUniformLocation(mol_prg, "camera"), 1, GL_FALSE, camera);
    glUniform1f(glGetUniformLocation(mol_prg, "time"), (float)time);
    glUniform1i(glGetUniformLocation(mol_prg, "type"), 1);
    drawPDB(pyrococcus);
    glUniform1i(glGetUniformLocation(mol_prg, "type"), 2);
    drawPDB(dengue);
    glUniform1i(glGetUniformLocation(mol_prg, "type"), 3);
    drawPDB(mouth);

    drawSky(perspective, camera, 3);
}

// Releases the molecules and the program.
void freeMolScene()
{
    freePDB(&pyrococcus);
    freePDB(&dengue);
    freePDB(&mouth);
    deleteProgram(mol_prg, 3, mol_shaders);
    mol_prg = 0;
    mol_shaders[0] = mol_shaders[1] = mol_shaders[2] = 0;
    perspective = nullptr;
}
