# Run after each link of the web build: copies the page's extras beside the game (the manifest
# and the icons) and writes the service worker with a cache named after the digest of every
# file it keeps, so that any change to the build gives a new worker and a new cache.
#   cmake -DOUT=build-web -DWEB=src/platform/web -DICONS=packaging/icons/hicolor -P service_worker.cmake
foreach(size 128 256 512)
  configure_file(${ICONS}/${size}x${size}/apps/com.contrail.game.png ${OUT}/icon-${size}.png COPYONLY)
endforeach()
configure_file(${WEB}/contrail.webmanifest ${OUT}/contrail.webmanifest COPYONLY)
set(files contrail.html contrail.js contrail.wasm contrail.data contrail.webmanifest
  icon-128.png icon-256.png icon-512.png)
set(all "")
set(listed "")
foreach(f ${files})
  file(SHA256 ${OUT}/${f} digest)
  string(APPEND all ${digest})
  if(listed)
    string(APPEND listed ", ")
  endif()
  string(APPEND listed "'${f}'")
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 CONTRAIL_BUILD)
set(CONTRAIL_FILES "${listed}")
configure_file(${WEB}/service_worker.js ${OUT}/sw.js @ONLY)
