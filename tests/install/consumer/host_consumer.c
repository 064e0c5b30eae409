/* Hosts the installed module through the installed C API: the library must find the module next to
 * itself, and an impulse must come out of microphone 0 exactly 1536 samples later. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "capi/kestrivox_host_c.h"

int main(void) {
    char path[4096];
    if (kestrivox_default_module_path(path, sizeof path) < 0) return 1;
    if (strcmp(path, KESTRIVOX_INSTALLED_MODULE) != 0) {
        printf("host consumer: default module %s, installed module %s\n", path, KESTRIVOX_INSTALLED_MODULE);
        return 1;
    }
    KestrivoxHost* host = kestrivox_open(NULL, 48000, 1024);
    if (host == NULL) {
        printf("host consumer: %s\n", kestrivox_last_error());
        return 1;
    }
    static double input[2048], output[2][2048];
    input[0] = 1.0;
    int ok = kestrivox_set_property_int(host, KestrivoxPropMicCount, 2) == KestrivoxOk &&
             kestrivox_process(host, input, 2048, &output[0][0], 2048, 2) == KestrivoxOk &&
             kestrivox_mic_count(host) == 2;
    double worst = 0;
    for (int n = 0; n < 2048; ++n) worst = fmax(worst, fabs(output[0][n] - (n == KestrivoxLatency ? 1.0 : 0.0)));
    kestrivox_close(host);
    printf("host consumer: %s, largest error %.3g\n", ok ? "processed" : kestrivox_last_error(), worst);
    return ok && worst < 1e-12 ? 0 : 1;
}
