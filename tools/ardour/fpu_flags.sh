# Sourced by the Ardour checks. ardourFpuFlags prints the value for ARDOUR_FPU_FLAGS: the bits
# of Ardour's processor features that this machine's /proc/cpuinfo lists, AVX-512F left out
# (Ardour 7.3's AVX-512 mixing writes past its buffers). Ardour's bits: 0x1 flush to zero,
# 0x2 denormals are zero, 0x4 SSE, 0x8 SSE2, 0x10 AVX, 0x40 FMA, 0x80 AVX-512F.
ardourFpuFlags() {
    local flags bits=0
    flags=" $(grep -m 1 '^flags' /proc/cpuinfo 2>/dev/null | cut -d: -f2) "
    has() { [[ "$flags" == *" $1 "* ]]; }
    # SSE brings flush to zero; every processor with SSE2 honours denormals are zero.
    has sse && bits=$((bits | 0x1 | 0x4))
    has sse2 && bits=$((bits | 0x2 | 0x8))
    has avx && bits=$((bits | 0x10))
    has fma && bits=$((bits | 0x40))
    echo "$bits"
}
