/* Marks a function of the module's exported interface (everything else is hidden). */
#ifndef QOV_EXPORT_H
#define QOV_EXPORT_H
#define QOV_EXPORT __attribute__((visibility("default")))
#endif
