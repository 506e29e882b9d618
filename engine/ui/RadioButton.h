// A button that selects itself within its group: selecting one deselects
// the others; its own click never deselects it. Every radio button is in
// one list from creation to destruction.
#pragma once

#include <string>

#include "ui/Button.h"

namespace gameplay {

class RadioButton : public Button {
public:
    static RadioButton* create(Theme::Style* style, Properties* properties = nullptr);
    ~RadioButton() override;
    const char* getTypeName() const override { return "RadioButton"; }
    bool isSelected() const { return _selected; }
    const std::string& getGroupId() const { return _groupId; }
    void addListener(Listener* listener, int eventFlags) override;
    // Deselects every selected radio button of the group.
    static void clearSelected(const std::string& groupId);

protected:
    RadioButton();
    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;
    bool keyEvent(int evt, int key) override;
    void updateState(State state) override;
    void updateBounds() override;
    void updateAbsoluteBounds(const Vector2& offset) override;
    unsigned int drawImages(Form* form, const Rectangle& clip) override;
    void controlEvent(Listener::EventType evt) override;

private:
    void select();
    std::string _groupId;
    bool _selected;
    Theme::ThemeImage* _image;
};

}  // namespace gameplay
