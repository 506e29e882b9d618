// Tremaven, the trainer: plays the chosen scene full screen and reviews the run.
#include "app/MenuMain.h"

int main(int argc, char** argv) { return trainerMain(argc, argv); }
