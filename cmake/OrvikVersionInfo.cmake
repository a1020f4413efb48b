# orvik_version_info(<target> FILE_VERSION a b c d ...): filled in by platform/version.
function(orvik_version_info)
endfunction()
