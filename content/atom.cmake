# The atom scene's nucleus: forty nucleons as geodesic spheres in one OBJ.
vandrel_content(atom SOURCES content/atom.cpp OUTPUTS data/atom.obj)
