// Anchor of the loadable module: the shared library is made of the subsystem libraries, whole;
// engine/module.map names what it exports.
