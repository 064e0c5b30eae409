// Internal: the vector form of a level's column pass (complex orders 13 and more).
#ifndef KESTRIVOX_FFT_AVX2_LEVEL_COLUMNS_H
#define KESTRIVOX_FFT_AVX2_LEVEL_COLUMNS_H

#include <cstdint>

namespace kestrivox::fft::avx2 {

// Every column of `rows` rows of `rowLength` values (row stride rowStride doubles),
// four columns at a time: times the level twiddles (read in table order, four
// columns by rows per group), then the `rows`-point kernel built from columnTable,
// done down the rows with the four columns side by side in two registers, so no
// transposition is needed. The first pass reads the rows, the last writes them;
// the passes between run on work (64 * rows bytes, 64-byte aligned), one row of
// four values per 64 bytes. Serves the rows too long for the tiled form below.
// Call only when UseAvx2() is true.
void LevelColumns(double* data, int64_t rowStride, int32_t rows, int32_t rowLength, const double* twiddles,
                  const double* columnTable, double* work, bool inverse);

// The same pass in tiles, for levels whose rows hold at most 8192 values:
// ColumnTileSpan4 on every four consecutive rows r .. r + 3 (twiddles advanced
// by 8 r) right after their transforms, then ColumnLaterSpans once; no work area.
// prefetchNext (false on the last tile) asks for the next tile's twiddles.
bool TiledColumnsFit(int32_t rows, int32_t rowLength);
void ColumnTileSpan4(double* tile, int64_t rowStride, int32_t rows, int32_t rowLength, const double* twiddles,
                     bool prefetchNext, bool inverse);
void ColumnLaterSpans(double* data, int64_t rowStride, int32_t rows, int32_t rowLength, const double* columnTable,
                      bool inverse);

}  // namespace kestrivox::fft::avx2

#endif  // KESTRIVOX_FFT_AVX2_LEVEL_COLUMNS_H
