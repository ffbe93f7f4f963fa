/*
 * Creates the program's forms in dependency order and clears their global pointers once they are
 * destroyed.
 */
#include "app/Forms.h"

#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "cutout/Unit3.h"
#include "zoom/Unit4.h"

namespace app {

void CreateForms() {
    ui::Application->CreateForm(Form1);
    // Form1 must exist by now: this call and Form4's both dereference it.
    ui::Application->CreateForm(Form2, *Form1);  // beside it, cutting its picture
    ui::Application->CreateForm(Form3);
    ui::Application->CreateForm(Form4, Form1->Shown);  // showing its picture
}

void DestroyForms() {
    ui::Application->DestroyForms();
    Form4 = nullptr;
    Form3 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
}

}  // namespace app
