# The web build's GL, GLU and GLUT. GL is gl4es, GL 1 over WebGL 1, and GLU is GLU 9.0.2 built
# against gl4es's headers, both from the prefix that scripts/build-web fills (CMAKE_FIND_ROOT_PATH);
# GLUT is Emscripten's own, with freeglut's header completed by cmake/web/include.
# gl4es renames the GL and GLU entry points (gl4es_gl..., mglu...) when USE_MGL_NAMESPACE is set.
# GL's header sets it, but GLU's header reads it first; so it is set for every file here, as for
# GLU's and the image library's own build, and callers and libraries agree on every name.
find_library(GL4ES_LIBRARY gl4es REQUIRED)
find_library(GLU_LIBRARY GLU REQUIRED)
find_path(GL4ES_INCLUDE_DIR gl4esinit.h PATH_SUFFIXES gl4es REQUIRED)
find_path(DEVIL_INCLUDE_DIR IL/ilut.h REQUIRED)
add_compile_definitions(USE_MGL_NAMESPACE=1)
# The driver's and the scene's code is compiled apart from the libraries (OBJECT libraries, for
# the desktop's unit tests), so the headers are every file's.
include_directories(${CMAKE_CURRENT_LIST_DIR}/include ${GL4ES_INCLUDE_DIR} ${DEVIL_INCLUDE_DIR})

add_library(OpenGL::GL STATIC IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES IMPORTED_LOCATION ${GL4ES_LIBRARY}
                      INTERFACE_LINK_OPTIONS -sFULL_ES2=1)
add_library(OpenGL::GLU STATIC IMPORTED)
set_target_properties(OpenGL::GLU PROPERTIES IMPORTED_LOCATION ${GLU_LIBRARY}
                      INTERFACE_LINK_LIBRARIES OpenGL::GL)
add_library(GLUT::GLUT INTERFACE IMPORTED)
set_target_properties(GLUT::GLUT PROPERTIES INTERFACE_LINK_LIBRARIES "glut;OpenGL::GL")
