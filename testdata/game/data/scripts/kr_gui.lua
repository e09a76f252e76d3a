-- The demo game's own GUI at the top right: a framed column with a Spark
-- button and its tooltip, the game's title and a power slider.
local gui = nil
local power = 5

function kr_gui_update()
    if gui == nil then gui = GuiCreate() end
    GuiStartFrame(gui)
    GuiBeginAutoBox(gui)
    GuiLayoutBeginVertical(gui, 520, 60)
    if GuiButton(gui, 1, 0, 0, "Spark") then
        print("kr_gui: button clicked at frame " .. GameGetFrameNum())
    end
    GuiTooltip(gui, "Spark", "a demo button")
    GuiColorSetForNextWidget(gui, 1, 0.5, 0.9, 1)
    GuiText(gui, 0, 0, "KERVA DEMO")
    power = GuiSlider(gui, 2, 0, 0, "Power", power, 0, 10, 5, 1, "$0 pt", 30)
    GuiLayoutEnd(gui)
    GuiEndAutoBoxNinePiece(gui, 4)
end
