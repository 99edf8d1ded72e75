# The web build's output, a folder any static web server can serve: the page (index.html), the
# program (earth-demo.js and earth-demo.wasm) and data/ with the five images, which the page
# fetches into the program's file system before the program starts.
#   FULL_ES2         WebGL calls for all of GLES 2, which gl4es makes (client-side arrays too)
#   EXIT_RUNTIME     exit() ends the program and tells the page its code (Module.onExit)
#   FORCE_FILESYSTEM the file system the page writes the images into, and FS to write them with
#   ALLOW_MEMORY_GROWTH, MAXIMUM_MEMORY  memory grows as images need it, up to all of 32-bit
#                    WebAssembly's 4 GiB
target_link_options(earth-demo PRIVATE -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1
                    -sEXPORTED_RUNTIME_METHODS=FS -sALLOW_MEMORY_GROWTH=1
                    -sMAXIMUM_MEMORY=4GB)
configure_file(${PROJECT_SOURCE_DIR}/packaging/web/index.html ${CMAKE_BINARY_DIR}/index.html
               COPYONLY)
# The five images the program reads, and nothing else that data/ may hold.
set(web_images atmosphere.png earth.jpg sun.png shine.png sky.tga)
list(TRANSFORM web_images PREPEND ${PROJECT_SOURCE_DIR}/data/)
file(COPY ${web_images} DESTINATION ${CMAKE_BINARY_DIR}/data)
