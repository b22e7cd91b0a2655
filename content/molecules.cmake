# The three molecules of the molecule scene, written as PDB files.
vandrel_content(molecules
  SOURCES ${CMAKE_SOURCE_DIR}/content/molecules.cpp
  OUTPUTS data/2E0Z.pdb data/4B03.pdb data/4GH4.pdb)
